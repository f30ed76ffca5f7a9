#pragma once
#include "core/Money.h"
#include "ui/Dialog.h"
