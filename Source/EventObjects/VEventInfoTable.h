// A table of event object records by an int32 key (the unique identifier),
// owning its records; iteration runs in key order.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "EventObjects/VEventObjectInfo.h"

typedef std::map<int32_t, std::unique_ptr<VEventObjectInfo>> VEventInfoTable;
