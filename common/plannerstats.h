#pragma once

class Database;

// After a large bulk write, brings the server's planner statistics of the
// voucher tables up to date; nothing where the engine keeps none of its own.
void RefreshVoucherStatistics(Database& db);
