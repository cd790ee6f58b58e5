#pragma once
// The checks of a `write` before anything is sent: every ID=VALUE pair names a parameter
// of the catalogue that may be written, and its value (raw or in the shown unit) is one
// the windows accept. Once the drive is identified, every parameter must exist on its
// model. The baud rate goes last: after it the drive answers at the new rate.
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "core/ParameterCatalogue.h"

namespace ordalis::cli {

struct PlannedWrite {
    const CatalogueEntry* entry = nullptr;
    int64_t raw = 0;
};

// All words are checked; false with *error naming every bad one (one per line), and then
// nothing is to be sent.
bool PlanWrites(const QStringList& words, std::vector<PlannedWrite>* plan, QString* error);

// Empty when the model has every parameter of the plan, else the message naming those it
// lacks.
QString CheckModel(const std::vector<PlannedWrite>& plan, const std::string& modelName);

// "127 (Ls)" — the id and the short or log name.
QString Describe(const CatalogueEntry& entry);

}  // namespace ordalis::cli
