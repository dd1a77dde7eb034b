// Halvex's single document: it holds no data of its own (the view owns the live configuration);
// it gives a new configuration its title and reads and writes the "*.chg" file.
#pragma once

#include <QObject>
#include <QString>

class CModbusConfigView;

class CModbusConfigDoc : public QObject {
    Q_OBJECT
public:
    explicit CModbusConfigDoc(QObject* parent = nullptr) : QObject(parent) {}

    void setView(CModbusConfigView* view) { m_view = view; }
    CModbusConfigView* view() const { return m_view; }

    // A new configuration (the view's initial update applies the defaults afterwards).
    bool OnNewDocument();
    // Reads the file into the view. A file that cannot be read or is damaged changes nothing and
    // is reported; returns false then.
    bool OnOpenDocument(const QString& path);
    // Writes the configuration to the file: through a temporary file in the same folder renamed
    // over the old one, so a failed save leaves the old file whole. Reports the result.
    bool OnSaveDocument(const QString& path);

    // File Save and File Save As; false when cancelled or failed.
    bool DoFileSave();
    bool DoSave(const QString& path, bool replace);

    QString pathName() const { return m_path; }
    QString title() const { return m_title; }
    void setPathName(const QString& path);

signals:
    void titleChanged();
    void pathSaved(const QString& path);

private:
    CModbusConfigView* m_view = nullptr;
    QString m_path;
    QString m_title;
};

// The file image of the view's configuration as the document stores it.
QByteArray StoreDocument(const CModbusConfigView& view);
