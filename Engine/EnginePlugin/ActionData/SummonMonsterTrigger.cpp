#include "EnginePlugin/ActionData/SummonMonsterTrigger.h"
