#pragma once
// Reader of one value of config.ini by section and key, with the file's own narrow grammar:
// CR LF line ends only, the first "[section]" CR LF header, then the first "key=" anywhere after
// it, the value up to the next CR LF. Each call reads the whole file again; nothing is cached.
#include <QByteArray>
#include <QString>

class CIniFile {
public:
    explicit CIniFile(QString path);
    virtual ~CIniFile();

    // The value, or defaultValue in every other case; never fails loudly.
    QByteArray ReadString(QByteArrayView section, QByteArrayView key,
                          QByteArrayView defaultValue) const;

    const QString& Path() const { return m_path; }

private:
    QString m_path;
};
