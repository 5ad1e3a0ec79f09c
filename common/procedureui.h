#pragma once
#include <QDate>
#include <QString>
#include <functional>

// What a procedure (posting, closing, review, transfer, import) needs from
// whoever started it, and what it hands back. The core asks and reports
// through these; a window fills them with message boxes, the command line
// with its options and standard error. The core itself shows nothing.
struct ProcedureUi {
    // The go-ahead for the work just requested ("开始过账吗？"). Unset: yes,
    // as a command line that names the work has already given it.
    std::function<bool(const QString& question)> confirm;
    // A choice the procedure cannot make by itself ("要自动更正为连续吗？").
    // Unset: no, the safe answer.
    std::function<bool(const QString& question)> ask;
    // A date the procedure needs, offered filled in; false when the user gave
    // none. Unset: the offered date.
    std::function<bool(QDate& date)> askDate;
    // A note along the way that does not stop the work.
    std::function<void(const QString& text)> inform;
    std::function<void(int done, int total)> progress;

    bool Confirm(const QString& q) const { return confirm ? confirm(q) : true; }
    bool Ask(const QString& q) const { return ask ? ask(q) : false; }
    bool AskDate(QDate& d) const { return askDate ? askDate(d) : true; }
    void Inform(const QString& t) const
    {
        if (inform)
            inform(t);
    }
    void Progress(int done, int total) const
    {
        if (progress)
            progress(done, total);
    }
};

// How a procedure ended. The kinds follow the box a window shows: Done an
// information, Refused a refusal, Error an error. Cancelled shows nothing in
// a window (the user said no, or there was nothing to do); its message, when
// there is one, is for a front end that has no window to show the state.
struct ProcedureOutcome {
    enum class Kind { Done, Refused, Error, Cancelled };
    Kind kind = Kind::Done;
    QString message;
    // The activity-log entry the work earned, written by the front end after
    // the work is committed; empty when nothing is to be logged.
    QString logText;
    int count = 0;     // vouchers posted, reviewed, saved
    QString reference; // what the work made, such as the new voucher's number

    bool done() const { return kind == Kind::Done; }
    static ProcedureOutcome Ok(const QString& m, const QString& log = {}, int n = 0) { return {Kind::Done, m, log, n, {}}; }
    static ProcedureOutcome Refusal(const QString& m) { return {Kind::Refused, m, {}, 0, {}}; }
    static ProcedureOutcome Failure(const QString& m) { return {Kind::Error, m, {}, 0, {}}; }
    static ProcedureOutcome Cancel(const QString& m = {}) { return {Kind::Cancelled, m, {}, 0, {}}; }
};
