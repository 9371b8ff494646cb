#pragma once
#include "donations/gift.h"
#include "payments/refund.h"
#include "ground/money.h"
