#pragma once
#include "ground/money.h"
