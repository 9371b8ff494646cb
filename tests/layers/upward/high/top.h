#pragma once
#include "beside/side.h"
#include "low/bottom.h"
