// The administration program's windows live beside this file.
