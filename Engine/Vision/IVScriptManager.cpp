/*
 * Builds the proxy callback's data, with m_pInstance and the hold naming the same object.
 */
#include "Vision/IVScriptManager.h"

VScriptCreateStackProxyObject::VScriptCreateStackProxyObject(VCallback* sender, VTypedObject* object, lua_State* L)
    : IVisCallbackDataObject_cl(sender), m_pInstance(object), m_pLuaState(L), m_Hold(object) {}
