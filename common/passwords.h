#pragma once
#include <QString>

// Operator passwords are kept as salted Argon2 hashes (libsodium's
// crypto_pwhash_str); the plain text never reaches a table or a log.
// An empty password is a password like any other.
QString HashPassword(const QString& password);
// Constant-time check of a typed password against a stored hash. A stored
// value that is not a hash never matches.
bool VerifyPassword(const QString& password, const QString& storedHash);
