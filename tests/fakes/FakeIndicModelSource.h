#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

// A loopback HTTP server laid out like the Indic model source: "manifest.json", an optional
// tar bundle and every model file under "/ai4bharat-indic-conformer-600m-multilingual/v1/".
// Each path has a behaviour of its own; every request is counted.
//
//     FakeIndicModelSource source;
//     source.addModelFile("encoder.bin", FakeIndicModelSource::content(5000, 1));
//     source.publishManifest(/*withBundle=*/true);
//     IndicModelInstaller installer(source.baseUrl(), folder);
class FakeIndicModelSource {
public:
    enum class Behaviour {
        Serve,     // 200 with the content
        WrongHash, // the right size, one byte changed
        Truncated, // announces the full size, sends half and drops the connection
        NotFound,  // 404
        Held,      // waits until release() before answering
    };

    static inline const QString BundleName = QStringLiteral("bundle.tar");

    FakeIndicModelSource();
    ~FakeIndicModelSource();
    FakeIndicModelSource(const FakeIndicModelSource&) = delete;
    FakeIndicModelSource& operator=(const FakeIndicModelSource&) = delete;

    // Pseudo-random bytes from the seed.
    static QByteArray content(qint64 size, quint32 seed);
    static QString sha256(const QByteArray& content);

    // A model file, listed in the manifest in the order added.
    void addModelFile(const QString& path, const QByteArray& content);
    // Serves the model files as the manifest lists them, with or without a bundle of them all.
    // Returns the manifest document.
    QJsonObject publishManifest(bool withBundle);
    // Serves any bytes under a path ("manifest.json", a hostile bundle, ...).
    void serve(const QString& path, const QByteArray& content,
               Behaviour behaviour = Behaviour::Serve);
    void setBehaviour(const QString& path, Behaviour behaviour);

    // The model files as added.
    [[nodiscard]] QList<std::pair<QString, QByteArray>> modelFiles() const;

    // Lets every held request (and later ones) answer.
    void release();

    [[nodiscard]] QUrl baseUrl() const;
    [[nodiscard]] int requestCount(const QString& path) const;
    // How many requests of the path were answered (a held one once released).
    [[nodiscard]] int answerCount(const QString& path) const;
    // Paths in the order their requests arrived.
    [[nodiscard]] QStringList requestOrder() const;

    struct State;

private:
    std::unique_ptr<State> m_state;
};
