// The ledger's core routines live in the subsystem folders beside this file.
