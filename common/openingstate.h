#pragma once
#include <QString>

class Database;

// Whether the opening balances were confirmed as balanced: until then they
// may be entered, and posting, closing and transfer wait.
bool OpeningBalancesConfirmed(Database& db);
// "期初余额尚未进行平衡确认" until they are; empty after.
QString OpeningUnconfirmedRefusal(Database& db);
