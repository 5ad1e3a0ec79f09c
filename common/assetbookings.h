#pragma once

class Database;

// The fixed assets' rows that stand on vouchers, for when every voucher of the
// set is removed (initialising the set's vouchers): the months' runs and
// their rows go, a card that came in through 资产增加 goes with its voucher, a
// disposal is undone, a value change (it had its voucher) is undone and
// removed, the other changes are undone and wait for their month to be run
// again, and the module goes back to the month it started in. The opening cards
// stay as they were entered, so the module can run its months again. Runs in
// the caller's transaction.
void ForgetAssetBookings(Database& zt);
