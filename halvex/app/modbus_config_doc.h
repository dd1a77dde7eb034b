// Halvex's single document: it owns the configuration (ConfigDocument), gives a new configuration
// its title and reads and writes the "*.chg" file.
#pragma once

#include "halvex/config/config_document.h"

#include <QObject>
#include <QString>

class CModbusConfigDoc : public QObject, public ConfigDocument {
    Q_OBJECT
public:
    explicit CModbusConfigDoc(QObject* parent = nullptr) : QObject(parent) {}

    // A new configuration (the view's initial update applies the defaults afterwards).
    bool OnNewDocument();
    // Reads the file into the configuration. A file that cannot be read or is damaged changes
    // nothing and is reported; returns false then.
    bool OnOpenDocument(const QString& path);
    // Writes the configuration to the file: through a temporary file in the same folder renamed
    // over the old one, so a failed save leaves the old file whole. Reports the result.
    bool OnSaveDocument(const QString& path);

    // File Save and File Save As; false when cancelled or failed.
    bool DoFileSave();
    bool DoSave(const QString& path, bool replace);

    QString title() const { return m_title; }
    void setPathName(const QString& path);

signals:
    void titleChanged();
    void pathSaved(const QString& path);

private:
    QString m_path;
    QString m_title;
};

// The file image of the configuration as the document stores it (in the form of the file loaded,
// unless the role needs the current one; the version to write is kept).
QByteArray StoreDocument(ConfigDocument& document);
