// The ledger's windows live in the forms folders of each subsystem.
