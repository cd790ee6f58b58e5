#pragma once
// A drive's whole configuration as readable text (JSON, UTF-8): the model, when and where
// it was read, and every writable setting of that model from the parameter catalogue with
// its value as the windows show it and the raw value; read-only values (model code,
// serial number, ratings, line rate) come along as information and are never written.
// Keys are sorted and parameters kept in catalogue order, so two files diff line by line.
// The reader is strict: a hand-edited file with a missing key, a wrong type, a duplicate
// key or a value that disagrees with its raw number is refused with a message naming it.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "core/ParameterCatalogue.h"
#include "core/ParameterFile.h"

namespace ordalis {

class ParameterMirror;

struct ConfigurationValue {
    uint16_t id = 0;
    int64_t raw = 0;
};

struct Configuration {
    std::string model;
    QDateTime readAt;  // UTC
    int address = -1;  // -1: not given
    std::vector<ConfigurationValue> parameters;   // settings, to be compared and written
    std::vector<ConfigurationValue> information;  // read-only values, never written
};

// Files larger than this are no configuration and are refused before parsing.
inline constexpr qsizetype kConfigurationMaxBytes = 1 << 20;

// The settings and the information a drive of this model has, in catalogue order.
std::vector<const CatalogueEntry*> ConfigurationSettings(const std::string& model);
std::vector<const CatalogueEntry*> ConfigurationInformation(const std::string& model);

// The configuration held in the mirror for the drive of this model.
Configuration ConfigurationFromMirror(const ParameterMirror& mirror, const std::string& model, int address,
                                      const QDateTime& readAt);
QByteArray WriteConfiguration(const Configuration& configuration);
// The fourteen values of a parameter file that passed its checks for the drive of this
// model, as a configuration to compare: a technician sees what the file will change.
Configuration ConfigurationFromParameterFile(const ParameterFileImage& image, const std::string& model);
// false with *error naming the problem (in English; the windows add their own line).
bool ReadConfiguration(const QByteArray& bytes, Configuration* out, QString* error);

enum class CompareState : uint8_t {
    Equal,
    Differs,      // written when chosen
    NotInFile,    // the model has it, the file does not
    NotOnModel,   // the file has it, the drive's model does not
    OutOfRange,   // the file's value is not one the program accepts: never written
};

struct CompareRow {
    const CatalogueEntry* entry = nullptr;
    CompareState state = CompareState::Equal;
    int64_t driveRaw = 0;
    int64_t fileRaw = 0;
    bool inFile = false;
};

// One row per setting of the drive's model and per setting of the file, in catalogue order.
std::vector<CompareRow> CompareConfiguration(const Configuration& file, const ParameterMirror& mirror,
                                             const std::string& driveModel);

// The mirror's value of a catalogue parameter (0 for the model name).
int64_t MirrorValue(const ParameterMirror& mirror, uint16_t id);

}  // namespace ordalis
