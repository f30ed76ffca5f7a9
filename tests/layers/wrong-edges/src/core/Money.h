#pragma once
#include "core/Rounding.h"
#include "db/Query.h"
