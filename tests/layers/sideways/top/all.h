#pragma once
#include "donations/gift.h"
#include "ground/money.h"
#include "payments/refund.h"
