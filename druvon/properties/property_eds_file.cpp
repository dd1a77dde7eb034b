/*
 * Shows an EDS file's creation and change stamps and its revision on a read-only page, and hands a
 * copy of the file to the desktop viewer. OnInitDialog parses through the parser given by SetNode
 * and fills the fields only on success. OnOpen takes the library's EDS path for the node's library
 * device, reads the bytes, writes them to ViewerCopyPath and opens that copy. Each failure along
 * the way returns without a message.
 */
#include "property_eds_file.h"

#include "druvon/eds/eds_parser.h"
#include "druvon/library/lib_manager.h"
#include "platform/ui/prompt.h"
#include "platform/core/safe_file.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

QString TimeText(const EdsTime& t)
{
    // Values are not zero-padded: 9, 5 and 3 show as 9:5:3.
    return QStringLiteral("%1:%2:%3").arg(t.hour).arg(t.minute).arg(t.second);
}

QString DateText(const EdsDate& d)
{
    // Same form for dates, e.g. year 2004, month 3, day 7 gives 2004-3-7.
    return QStringLiteral("%1-%2-%3").arg(d.year).arg(d.month).arg(d.day);
}

}  // namespace

CPropertyEDSFile::CPropertyEDSFile(PropertyEnvironment& environment, QWidget* parent)
    : PropertyPage(parent), m_env(environment)
{
    auto* grid = new QGridLayout;
    m_creationTime = form::Field(grid, 0, QStringLiteral("Creation time:"), "creationTime");
    m_creationDate = form::Field(grid, 1, QStringLiteral("Creation date:"), "creationDate");
    m_modificationTime = form::Field(grid, 2, QStringLiteral("Change the time:"), "modificationTime");
    m_modificationDate = form::Field(grid, 3, QStringLiteral("Change the date:"), "modificationDate");
    m_revision = form::Field(grid, 4, QStringLiteral("File version:"), "revision");
    auto* open = new QPushButton(QStringLiteral("Open..."));
    open->setObjectName(QStringLiteral("open"));
    connect(open, &QPushButton::clicked, this, &CPropertyEDSFile::OnOpen);
    auto* page = new QVBoxLayout(this);
    page->addLayout(grid);
    page->addWidget(open, 0, Qt::AlignRight);
    page->addStretch(1);
}

void CPropertyEDSFile::OnInitDialog()
{
    // A file that does not parse leaves the fields empty; its error is not shown here.
    if (m_parser == nullptr || !m_parser->ParseFile())
        return;
    const EdsFileInfo& f = m_parser->fileInfo;
    m_creationTime->setText(TimeText(f.creationTime));
    m_creationDate->setText(DateText(f.creationDate));
    m_modificationTime->setText(TimeText(f.modificationTime));
    m_modificationDate->setText(DateText(f.modificationDate));
    // Major 1 and minor 12 show as 1.12.
    m_revision->setText(QStringLiteral("%1.%2").arg(f.majorRevision).arg(f.minorRevision));
}

QString CPropertyEDSFile::ViewerCopyPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // When no runtime folder is reported, the user's cache folder is used instead.
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // The file name is fixed, so each Open writes over the previous copy.
    return QDir(folder).filePath(QStringLiteral("Druvon/tempedsfiletoopen.txt"));
}

void CPropertyEDSFile::OnOpen()
{
    // Without the node, its library device or the library there is no source path to read.
    if (m_node == nullptr || m_node->libraryDevice == nullptr || m_env.library == nullptr)
        return;
    const QString source = m_env.library->EdsFilePath(*m_node->libraryDevice);
    QFile in(source);
    if (source.isEmpty() || !in.open(QIODevice::ReadOnly))
        return;
    // The whole file is read into memory before the target folder is made.
    const QByteArray text = in.readAll();
    const QString target = ViewerCopyPath();
    // Creates the Druvon subfolder when it is missing; a folder that cannot be made ends Open.
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return;
    // Written beside itself and renamed over the old copy: a link planted under the name is
    // replaced, never followed.
    QString error;
    if (!plat::WriteFileAtomically(target, text, &error))
        return;
    // Reached only when the whole copy was written.
    plat::OpenExternal(target);
}
