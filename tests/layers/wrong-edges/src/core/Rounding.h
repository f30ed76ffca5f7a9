#pragma once
#include "Money.h"
