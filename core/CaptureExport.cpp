#include "core/CaptureExport.h"

#include "core/TraceVariables.h"
#include "core/WholeFile.h"

#include <QStringList>
#include <cmath>

namespace ordalis {

namespace {
QString Number(double v) { return QString::number(v, 'g', 12); }
// A text field: quoted when it holds a comma or a quote.
QString Field(const QString& s) {
    if (!s.contains(u',') && !s.contains(u'"')) return s;
    QString q = s;
    // Quotes are doubled inside the quoted field, so a"b,c becomes "a""b,c", which SplitFields
    // turns back into a"b,c.
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}
// The fields of one line; a quoted field may hold commas and doubled quotes.
QStringList SplitFields(const QString& line) {
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c != u'"') field += c;
            else if (i + 1 < line.size() && line[i + 1] == u'"') field += line[++i];
            else quoted = false;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field is appended after the loop, so the result always has at least one entry and
    // f[0] is always valid for the callers; an empty line gives one empty field.
    fields << field;
    return fields;
}

bool ToDouble(const QString& s, double& v) {
    bool ok = false;
    v = s.toDouble(&ok);
    // Rejects text that does not convert, and also inf and nan, so neither can reach a time,
    // factor or value.
    return ok && std::isfinite(v);
}
}  // namespace

bool ReadCaptureCsv(const QString& text, CaptureResult& r, CaptureOrigin& origin, int* badLine) {
    r = CaptureResult{};
    origin = CaptureOrigin{};
    int line = 0;
    auto fail = [&](int at) {
        if (badLine) *badLine = at;
        return false;
    };
    bool titles = false, interval = false;
    std::vector<int> channels;
    // Line by line as they come: a text of too many rows is refused at the first extra one.
    for (qsizetype pos = 0; pos <= text.size();) {
        qsizetype end = text.indexOf(u'\n', pos);
        if (end < 0) end = text.size();
        QString l = text.mid(pos, end - pos);
        pos = end + 1;
        ++line;
        if (l.endsWith(u'\r')) l.chop(1);
        if (l.isEmpty()) continue;
        if (l.startsWith(QStringLiteral("# "))) {
            // Header lines are accepted only before the title row.
            if (titles) return fail(line);
            const QStringList f = SplitFields(l.mid(2));
            const QString& key = f[0];
            double v = 0;
            bool ok = true;
            if (key == QStringLiteral("Date") && f.size() == 2) {
                origin.When = QDateTime::fromString(f[1], Qt::ISODate);
            } else if (key == QStringLiteral("Drive") && f.size() == 3) {
                origin.Model = f[1];
                // Takes the last space-separated word of the third field, matching the "address N"
                // that CaptureCsv writes.
                origin.Address = uint8_t(f[2].section(u' ', -1).toUInt());
            } else if (key == QStringLiteral("Trace time (s)") && f.size() == 2) {
                // Bounded before the conversion: a hand-edited value must not wrap.
                ok = ToDouble(f[1], v) && v >= 0 && v * 1e6 <= double(UINT32_MAX);
                if (ok) r.TraceTimeUs = uint32_t(std::llround(v * 1e6));
            } else if (key == QStringLiteral("Sample interval (s)") && f.size() == 2) {
                // At least a nanosecond (the unit it is kept in), at most an hour.
                ok = interval = ToDouble(f[1], v) && v * 1e9 >= 0.5 && v <= 3600;
                if (ok) r.SampleIntervalNs = uint64_t(std::llround(v * 1e9));
            } else if (f.size() == 5 && key != QStringLiteral("Channel")) {
                const int k = key.toInt(&ok) - 1;
                bool known = false;
                const int code = f[3].toInt(&known);
                ok = ok && k >= 0 && k < TraceChannels && known && code > 0 && code < TraceCodeCount &&
                     ToDouble(f[4], v) &&
                     (channels.empty() || k > channels.back());
                if (ok) {
                    channels.push_back(k);
                    r.Codes[size_t(k)] = int16_t(code);
                    r.Factors[size_t(k)] = v;
                }
            }
            if (!ok) return fail(line);
            continue;
        }
        if (!titles) {  // the column titles
            if (channels.empty() || !interval || SplitFields(l).size() != qsizetype(channels.size() + 1))
                return fail(channels.empty() || !interval ? 0 : line);
            titles = true;
            continue;
        }
        // A plain split is used here because CaptureCsv writes only numbers in data rows, so these
        // rows contain no quotes.
        const QStringList f = l.split(u',');
        if (f.size() != qsizetype(channels.size() + 1)) return fail(line);
        double t = 0;
        // Refuses the row when 65535 rows are already in, so SampleCount fits uint16_t. Times must
        // rise strictly: 0, 0.0001, 0.0001 fails on the third row.
        if (r.Times.size() >= UINT16_MAX || !ToDouble(f[0], t) || (!r.Times.empty() && !(t > r.Times.back())))
            return fail(line);
        r.Times.push_back(t);
        for (size_t c = 0; c < channels.size(); ++c) {
            double v = 0;
            if (!ToDouble(f[qsizetype(c + 1)], v)) return fail(line);
            r.Values[size_t(channels[c])].push_back(v);
        }
    }
    // At least two rows are required. The line reported is the last counted line, because the
    // shortage shows only at the end.
    if (!titles || r.Times.size() < 2) return fail(titles ? line : 0);
    r.SampleCount = uint16_t(r.Times.size());
    return true;
}

QString CaptureCsv(const CaptureResult& r, const CaptureOrigin& o, const TraceInfoTable& info) {
    QString out;
    out += QStringLiteral("# Date,%1\n").arg(o.When.toString(Qt::ISODate));
    // Field quotes a model name that contains a comma, so it still counts as one field when read
    // back and f.size() stays 3.
    out += QStringLiteral("# Drive,%1,address %2\n").arg(Field(o.Model)).arg(o.Address);
    out += QStringLiteral("# Trace time (s),%1\n").arg(Number(r.TraceTimeUs / 1e6));
    out += QStringLiteral("# Sample interval (s),%1\n").arg(Number(double(r.SampleIntervalNs) / 1e9));
    out += QStringLiteral("# Samples,%1\n").arg(r.SampleCount);
    out += QStringLiteral("# Channel,Variable,Unit,Code,Factor\n");
    QString titles = QStringLiteral("Time (s)");
    for (int k = 0; k < TraceChannels; ++k) {
        const int code = r.Codes[k];
        // Channels set to 0 get neither a header line nor a column, so the columns follow
        // ascending channel order, which the reader requires.
        if (code == 0) continue;
        const QString name = VariableName(code, o.Language);
        const QString unit = QString::fromUtf8(info[code].Unit(o.Language));
        out += QStringLiteral("# %1,%2,%3,%4,%5\n")
                   .arg(k + 1)
                   .arg(Field(name), Field(unit))
                   .arg(code)
                   .arg(Number(r.Factors[k]));
        // A title such as "2 Speed (rpm)" goes through Field, because a unit or name containing a
        // comma would otherwise split the column count that the reader checks.
        titles += u',' + Field(QStringLiteral("%1 %2 (%3)").arg(k + 1).arg(name, unit));
    }
    out += titles + u'\n';
    for (size_t i = 0; i < r.Times.size(); ++i) {
        out += Number(r.Times[i]);
        for (int k = 0; k < TraceChannels; ++k)
            if (r.Codes[k] != 0) out += u',' + Number(i < r.Values[k].size() ? r.Values[k][i] : 0.0);
        out += u'\n';
    }
    return out;
}

bool WriteCaptureCsv(const QString& path, const CaptureResult& capture, const CaptureOrigin& origin,
                     const TraceInfoTable& info, FileWriteError* error) {
    // Both overloads write the same UTF-8 bytes and differ only in how the error is reported.
    return WriteWholeFile(path, CaptureCsv(capture, origin, info).toUtf8(), error);
}

bool WriteCaptureCsv(const QString& path, const CaptureResult& capture, const CaptureOrigin& origin,
                     const TraceInfoTable& info, QString* error) {
    return WriteWholeFile(path, CaptureCsv(capture, origin, info).toUtf8(), error);
}

}  // namespace ordalis
