#include "EnginePlugin/ActionData/RandomSummonTrigger.h"
