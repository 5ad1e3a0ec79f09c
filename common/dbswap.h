#pragma once
#include <QList>
#include <QString>
#include <functional>

class Engine;

// Puts finished databases in place of live ones, all of them or none. Before
// the first rename a small record beside config.ini names every pair; a swap
// that fails puts back what it renamed, and a swap the process never finished
// (a crash, a power cut) is rolled back by RecoverInterruptedSwap at the next
// start of any program on this home, before anything opens a database.
namespace DatabaseSwap {

struct Item {
    QString target; // the live database
    QString built;  // the finished copy that replaces it
};

// Swaps every item; on failure puts every target back as it was (the built
// copies are dropped) and rethrows. The replaced databases are dropped once all
// are in place.
void SwapAll(Engine& engine, const QList<Item>& items);

// Completes or rolls back a swap left unfinished by a process that ended
// during it; returns a note for the log ("" when there was nothing to do).
// A swap still running in another process is left alone.
QString RecoverInterruptedSwap(Engine& engine);

// The record's file.
QString RecordPath();

// For tests: called after each rename with the number done so far; a throw
// from it is a failure, and a StopHere thrown goes on up as a crash would end
// the swap (the record stays, nothing is put back).
struct StopHere {};
extern std::function<void(int renames)> AfterRenameForTest;

}
