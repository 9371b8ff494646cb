#pragma once
// What a period holds across the subsystems' tables: the posted income and
// expense of a date range, the income by fund and by account, the
// conference-scope funds' income, and the weekly batches still open.
//
// These reads cross subsystems: they read the donations' and payments'
// tables (and the funds and accounts they name) for the board summaries,
// the month and year closes and the conference report, which sit beside the
// subsystems that write those tables and may not include their code. Every
// such read lives in this folder (see balances.h), so a change to one of
// those tables has one place to look beyond its own folder. Read-only; the
// caller holds AppDb.
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "period/period_lock.h"
#include "period/report_records.h"
#include "store/db.h"

namespace pennaroy {

// Income, expense, net and the two income lists of one range.
struct PeriodTotals {
  std::int64_t income = 0;
  std::int64_t expense = 0;
  std::int64_t net = 0;
  std::vector<MonthlyLineItem> by_fund;
  std::vector<MonthlyLineItem> by_account;
};

// Posted donations as income and posted expenses as expense (transfers and
// remittances count in neither) dated in [range.start, range.end); the
// lists name a donation's fund (account) by the record's current name, or
// by the name stored on it when it has no id, in name order without regard
// to case. Read in that order; the first failure answers.
Result<PeriodTotals> load_period_totals(Db& db, const MonthDateRange& range);

// The range's posted donations to the funds whose scope is now
// 'conference', one line per fund in name order; a donation without a fund
// id counts for the fund that now bears its stored name.
Result<std::vector<MonthlyLineItem>> load_conference_fund_lines(Db& db,
                                                                const MonthDateRange& range);

// The weekly batches starting in the range whose status is anything but
// "closed".
Result<std::int64_t> count_open_weekly_batches(Db& db, const MonthDateRange& range);

}  // namespace pennaroy
