#pragma once
#include <QDate>

#include "common/procedureui.h"
#include "common/session.h"

class Database;

// Closing, reverse closing and automatic transfer as the user starts them:
// the checks in their order, the questions and the messages, whichever front
// end asks.

// "结帐": the opening balances confirmed, the period to close (period 0: the
// first open one, as the window offers; another is refused by the close
// itself), no unposted voucher in it, at the year's last period the question
// whether to close with 结转损益 or 结转本年利润 not yet run (default no), the
// go-ahead, then the close.
ProcedureOutcome RunClosing(Database& zt, const SessionContext& session, int period, const ProcedureUi& ui);
// "反结帐" of the last closed period, after the go-ahead.
ProcedureOutcome RunReopening(Database& zt, const SessionContext& session, const ProcedureUi& ui);
// "转帐" of one definition: the opening balances confirmed, the definition
// there, the voucher date asked (offered: the business date), then the
// voucher saved. The save writes its own "新增凭证" entry to sys when given;
// reference is the new voucher's number.
ProcedureOutcome RunTransfer(Database& zt, Database* sys, const SessionContext& session, int pid, const QDate& today,
                             const ProcedureUi& ui);
