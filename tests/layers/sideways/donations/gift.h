#pragma once
#include "ground/money.h"
#include "payments/refund.h"
