#pragma once

class Database;

// The cashier's reconciliation carried into the next year, on the new set's
// copy of the old one, before its vouchers are removed: the year's voucher
// lines of bank accounts not yet at the bank become carried items
// (cn_carried), statement lines not yet in the books stay, everything matched
// goes, and each account's statement balance at the start of the year moves
// on by the year's statement lines (those of the year only: lines carried
// from before are in it already). Run while the copy still holds the old
// year's periods.
void CarryCashierItems(Database& zt);
