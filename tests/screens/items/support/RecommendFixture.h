#pragma once
// Recommending measures in the item list: the add-items fixture with a catalogue of
// replacements (specific, generic, of another class, of a class spelled in capitals),
// a file whose "Old Lamp" occurs in the kitchen, the office and the hall beside an
// "Old Fixture" in the kitchen, a program that allows recommendations, a recording
// stand-in for the recommended info pop-up, class mappings that make the content
// hash follow the name, and readers of the measures the screen's engine holds.

#include "tests/screens/items/support/AddItemsFixture.h"

#include "screens/items/RecommendRequests.h"

#include <QString>
#include <QStringList>
#include <vector>

class Measure;
class TransformationV1;
class TMeasures;

namespace itemlisttest {

class RecommendFixture : public AddItemsFixture {
protected:
    void SetUp() override;

    // The catalogue rows by their place (from 1).
    enum CatalogueItem { LedKit = 1, LedGeneric, LedTube, LedUpper, Sensor, Troffer };
    static QString CatalogueCaption(CatalogueItem item);
    // Writes and loads the catalogue again.
    void ResetCatalogue();

    // The file: Kitchen (Old Lamp x3, Old Fixture x2), Office (Old Lamp x5), Hall
    // (Old Lamp x1); `measures` edits its measures before it is stored.
    testsupport::StoredFile LampFile(const std::function<void(TMeasures&, const testsupport::StoredFile&)>& measures =
                                         nullptr);
    // Class mappings for Lamp, Sensor and Fixture (the hash then follows the name),
    // stored once per test; the file's items are hashed again.
    void MapClasses(const testsupport::StoredFile& file);

    // The screen's measures.
    TMeasures& Measures() const;
    // The custom collector measures ("Custom Measure" copies).
    std::vector<Measure*> CustomMeasures() const;
    // "operation item-name: area xcount[ deleted]..." of every transformation of the
    // measure, in order.
    QStringList Describe(const Measure* measure) const;
    // The name of a transformation's new item.
    static QString ItemName(const TransformationV1& transformation);
    QString AreaName(const QString& areaID) const;

    // Taps "Recommend?" on the area row.
    ::testing::AssertionResult TapRecommend(int row);

    TIBF_Area* kitchen = nullptr;
    TIBF_Area* office = nullptr;
    TIBF_Area* hall = nullptr;
    TIBF_AreaItem* oldLamp = nullptr;  // the kitchen's
    TIBF_AreaItem* oldFixture = nullptr;
    std::vector<TAutomationDataRecommended> presented;  // the recommended info requests
    bool classesMapped = false;
};

}  // namespace itemlisttest
