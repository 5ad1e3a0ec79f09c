#include "common/passwords.h"

#include <sodium.h>

#include "common/errors.h"

static void ensureSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw VelmarError(QStringLiteral("密码库初始化失败"));
}

QString HashPassword(const QString& password)
{
    ensureSodium();
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), pw.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw VelmarError(QStringLiteral("密码加密失败（内存不足）"));
    return QString::fromLatin1(out);
}

bool VerifyPassword(const QString& password, const QString& storedHash)
{
    ensureSodium();
    const QByteArray h = storedHash.toLatin1();
    if (h.isEmpty() || h.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray pw = password.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), pw.constData(), pw.size()) == 0;
}
