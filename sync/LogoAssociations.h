#pragma once
// TLogoHelper: the device's table of logo associations (utility name -> logo file
// name), kept as "associations.json" in the logos folder (TAVO/LOGOS). It merges the
// associations the stored programs name, tells which logo files are missing, and
// hands out a logo's bytes or image by utility name. Utility names are compared
// exactly, letter case included. A logo file name is a plain base name inside the
// logos folder: any other name is refused with a log line and left out.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace orm {
class TObjectManager;
}

class TLogoHelper {
public:
    // `manager` (not owned) is where IntegrateProgramAndFileLogos reads the programs.
    explicit TLogoHelper(orm::TObjectManager* manager = nullptr) : fManager(manager) {}

    // Loads the table from "associations.json" (written as {"items":[]} when missing);
    // items whose logo file is missing stay out of the table. A file that is not the
    // associations document raises, and the table stays empty.
    void Initialize();
    // Writes the table to "associations.json", replacing it.
    void Save();
    // Merges the associations of every stored program (a later one replaces an earlier
    // entry of the same utility), saves, and returns the file names of the entries
    // whose logo file is missing (a file shared by two utilities is listed twice). A
    // program's Logos text that is not the associations document raises, and nothing
    // is saved.
    QStringList IntegrateProgramAndFileLogos();
    // The utility's logo as an image; a null image when there is none.
    QImage GetLogoBitmap(const QString& utilityName) const;
    // The bytes of the utility's logo file; empty when there are none.
    QByteArray GetLogoData(const QString& utilityName) const;

    // The table in the order its entries were made.
    const QList<QPair<QString, QString>>& Associations() const { return associations; }

private:
    void Set(const QString& utilityName, const QString& logoFilename);
    QString LogoPath(const QString& utilityName) const;

    orm::TObjectManager* fManager;
    QList<QPair<QString, QString>> associations;
};
