#pragma once
#include "low/bottom.h"
#include "beside/side.h"
