/*
 * Makes, stores and reloads the self-signed certificate and key for the HTTPS pages, and formats
 * the certificate's fingerprint. Loading first tries the stored pair; when that does not open or
 * parse, a new pair is built in memory with OpenSSL and written to a folder already closed to
 * other users. The fingerprint functions only read and never create a certificate. Failures come
 * back as a Result with a text, or as an empty string for a fingerprint.
 */
#include "web/WebCertificate.h"

#include "base/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace {

// Ten years of 365 days, 315,360,000 seconds, which still fits a 32-bit long. Leap days are not
// counted, so it ends a few days short of ten calendar years.
constexpr long kValidSeconds = 10L * 365 * 24 * 60 * 60;
// Read and write without execute, as a file needs; a folder needs ExeOwner as well, or its owner
// could not enter it.
const QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Gives each OpenSSL type its own free function at compile time, so the early returns below
// release what was made so far.
template <auto Free> struct Deleter {
    template <typename T> void operator()(T* p) const { Free(p); }
};
using PKey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO_free>>;

// The BIO keeps ownership of the memory that data points to; the QByteArray copies it, so the
// result outlives the BIO.
QByteArray bioBytes(BIO* bio)
{
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, static_cast<qsizetype>(size));
}

QString certificatePath(const QString& folder)
{
    return folder + QStringLiteral("/certificate.pem");
}
QString keyPath(const QString& folder)
{
    return folder + QStringLiteral("/key.pem");
}

// Both must parse, and the key must be an elliptic curve one. An empty or damaged file therefore
// leads to a new pair.
bool usable(const WebCertificate& c)
{
    return !QSslCertificate(c.certificatePem, QSsl::Pem).isNull() &&
           !QSslKey(c.keyPem, QSsl::Ec, QSsl::Pem).isNull();
}

} // namespace

QString WebCertificateFolder(const QString& dataFolder)
{
    return dataFolder + QStringLiteral("/Web");
}

ResultOr<WebCertificate> CreateWebCertificate(const QString& commonName)
{
    PKey key(EVP_EC_gen("P-256"));
    Cert cert(X509_new());
    if (!key || !cert)
        return Result::failure(QStringLiteral("no key could be made"));
    // X.509 counts versions from zero, so 2 means version 3.
    X509_set_version(cert.get(), 2);
    // A random serial: browsers refuse two certificates with one issuer and serial.
    BIGNUM* bn = BN_new();
    // At most 127 random bits keep the number positive and within 16 bytes, under the 20 that
    // X.509 allows. It is written straight into the certificate's own serial field.
    if (!bn || BN_rand(bn, 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1 ||
        !BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()))) {
        BN_free(bn);
        return Result::failure(QStringLiteral("no serial number could be made"));
    }
    BN_free(bn);
    // Starting an hour in the past lets a device whose clock runs a little behind accept the
    // certificate at once.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60 * 60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValidSeconds);
    X509_set_pubkey(cert.get(), key.get());
    // The name still belongs to the certificate: the entries added below change it in place, and
    // it must not be freed here.
    X509_NAME* name = X509_get_subject_name(cert.get());
    const QByteArray cn = commonName.toUtf8();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(cn.constData()), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>("Parlowin"), -1, -1, 0);
    // The issuer is the subject itself, which makes the certificate self-signed. This must follow
    // the name entries, because the issuer is a copy of the name as it stands now.
    X509_set_issuer_name(cert.get(), name);
    // Signing comes last, since the signature covers the fields set above; a change after it would
    // make the signature invalid.
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0)
        return Result::failure(QStringLiteral("the certificate could not be signed"));

    Bio certBio(BIO_new(BIO_s_mem()));
    Bio keyBio(BIO_new(BIO_s_mem()));
    // No cipher and no passphrase are given, so the key's PEM text is unencrypted and the folder's
    // permissions are what guard it.
    if (!certBio || !keyBio || PEM_write_bio_X509(certBio.get(), cert.get()) != 1 ||
        PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) !=
            1)
        return Result::failure(QStringLiteral("the certificate could not be written out"));
    return WebCertificate{bioBytes(certBio.get()), bioBytes(keyBio.get())};
}

ResultOr<WebCertificate> LoadOrCreateWebCertificate(const QString& dataFolder)
{
    const QString folder = WebCertificateFolder(dataFolder);
    QFile certFile(certificatePath(folder));
    QFile keyFile(keyPath(folder));
    // A stored pair is returned as it is, without touching the folder or its permissions.
    if (certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly)) {
        WebCertificate found{certFile.readAll(), keyFile.readAll()};
        if (usable(found))
            return found;
    }
    // The folder first, closed to everybody else, so the key is never readable
    // by another user, not even between its writing and its permissions.
    if (!QDir().mkpath(folder))
        return Result::failure(QStringLiteral("the folder %1 cannot be made").arg(folder));
    if (!QFile::setPermissions(folder, kOwnerOnly | QFileDevice::ExeOwner))
        return Result::failure(QStringLiteral("the folder %1 cannot be made private").arg(folder));
    ResultOr<WebCertificate> made = CreateWebCertificate(QStringLiteral("Parlowin"));
    if (!made)
        return made;
    // The key before the certificate: a certificate on disk always has its key.
    if (const Result k = WriteFileAtomically(keyPath(folder), made.value().keyPem); !k)
        return k;
    (void)QFile::setPermissions(keyPath(folder), kOwnerOnly); // the folder keeps it private
    // If this write fails, the new key is already on disk but the caller gets the failure, not the
    // pair in memory.
    if (const Result c = WriteFileAtomically(certificatePath(folder), made.value().certificatePem);
        !c)
        return c;
    return made;
}

QString CertificateFingerprint(const QByteArray& certificatePem)
{
    const QSslCertificate cert(certificatePem, QSsl::Pem);
    if (cert.isNull())
        return {};
    // The 32 digest bytes become 64 hex digits with 31 colons between them, 95 characters in all.
    return QString::fromLatin1(cert.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
}

QString WebCertificateFingerprint(const QString& dataFolder)
{
    QFile file(certificatePath(WebCertificateFolder(dataFolder)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return CertificateFingerprint(file.readAll());
}
