#pragma once

#include "base/ResultOr.h"

#include <QByteArray>
#include <QString>

// The pages are served over HTTPS with a certificate Parlowin makes for itself
// the first time they are served: no authority signs a name on a home network,
// so the browser warns once, and a person compares the SHA-256 fingerprint it
// shows with the one Setup shows.
//
// Kept in the folder "Web" of the data folder, which only its owner may enter:
// "certificate.pem" and "key.pem" (a P-256 key), each written atomically, the
// key readable by its owner alone. Valid for ten years.
struct WebCertificate {
    QByteArray certificatePem;
    QByteArray keyPem;
};

QString WebCertificateFolder(const QString& dataFolder);
// The certificate and key of the data folder, made and stored first when
// either is missing or cannot be read.
ResultOr<WebCertificate> LoadOrCreateWebCertificate(const QString& dataFolder);
// A new certificate for `commonName`, not stored.
ResultOr<WebCertificate> CreateWebCertificate(const QString& commonName);
// "AB:CD:..." (32 pairs) of the certificate's DER bytes; empty when there is
// none yet or it cannot be read.
QString WebCertificateFingerprint(const QString& dataFolder);
QString CertificateFingerprint(const QByteArray& certificatePem);
