#pragma once
#include <QString>

class Database;

// Why a voucher the fixed assets made may not be deleted by hand (the module
// still points at it and would not find it again); empty for any other
// voucher. Every path that deletes a single voucher asks this first.
QString AssetVoucherRefusal(Database& zt, qint64 pid);

// Why such a voucher may not be changed by hand beyond its summaries and its
// number of attachments (the module would no longer agree with the books);
// empty for any other voucher. Saving a modification asks this when the
// date, type or a line's account, items or amounts differ from what is stored.
QString AssetVoucherChangeRefusal(Database& zt, qint64 pid);

// A year carried forward has none of last year's vouchers: the cards take
// last year's depreciation in as brought in (accumulated, months, work
// units), last year's runs, units and applied changes go, and nothing the
// new year keeps points at a voucher. year is the new year. Runs in the
// caller's transaction.
void CarryAssetBookings(Database& zt, int year);

// The fixed assets' rows that stand on vouchers, for when every voucher of the
// set is removed (initialising the set's vouchers): the months' runs and
// their rows go, a card that came in through 资产增加 goes with its voucher, a
// disposal is undone, a value change (it had its voucher) is undone and
// removed, the other changes are undone and wait for their month to be run
// again, and the module goes back to the month it started in. The opening cards
// stay as they were entered, so the module can run its months again. Runs in
// the caller's transaction.
void ForgetAssetBookings(Database& zt);
