#pragma once

#include <QObject>
#include <QVariant>

class QApplication;
class QDBusVariant;

namespace qv::theme {

// Receives the desktop portal's setting changes; lives as long as the app.
class SchemeListener final : public QObject {
    Q_OBJECT

public:
    explicit SchemeListener(QApplication& app);

    // Takes a color-scheme value of the appearance settings.
    void apply(const QVariant& scheme);

public slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    QApplication& app_;
};

}  // namespace qv::theme
