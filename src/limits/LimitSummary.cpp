#include "limits/LimitSummary.h"

#include "limits/PowerValue.h"

namespace limits {
namespace {

QByteArray Shown(QByteArrayView cell) {
    QByteArray t = cell.toByteArray().trimmed();
    if (t.size() >= 2 && t.right(2).compare("nm", Qt::CaseInsensitive) == 0)
        t = t.chopped(2).trimmed();
    return t;
}

QByteArray RowName(int row, QByteArrayView no) {
    const QByteArray name = no.toByteArray().trimmed();
    return name.isEmpty() ? "[" + QByteArray::number(row + 1) + "]" : name;
}

} // namespace

void VerdictCounts::Add(Verdict verdict, int delta) {
    switch (verdict) {
    case Verdict::Pass:
        pass += delta;
        break;
    case Verdict::Fail:
        fail += delta;
        break;
    case Verdict::NoLimit:
        noLimit += delta;
        break;
    case Verdict::NoValue:
        noValue += delta;
        break;
    }
}

CSummaryBuilder::CSummaryBuilder(LimitProfile profile) : m_profile(std::move(profile)) {
    m_summary.profileName = m_profile.name;
}

WavelengthTally& CSummaryBuilder::TallyFor(QByteArrayView wavelengthCell) {
    if (const std::optional<int> nm = ParseWavelengthNm(wavelengthCell)) {
        auto it = m_numeric.find(*nm);
        if (it == m_numeric.end()) {
            WavelengthTally tally;
            tally.wavelength = QByteArray::number(*nm);
            tally.limit = LimitFor(m_profile, *nm);
            it = m_numeric.emplace(*nm, std::move(tally)).first;
        }
        return it->second;
    }
    const QByteArray shown = Shown(wavelengthCell);
    for (WavelengthTally& t : m_others)
        if (t.wavelength == shown)
            return t;
    m_others.append(WavelengthTally{shown, std::nullopt, {}});
    return m_others.last();
}

void CSummaryBuilder::Add(int row, QByteArrayView no, QByteArrayView wavelength,
                          QByteArrayView logPower) {
    const Verdict verdict = Judge(m_profile, wavelength, logPower);
    m_summary.totals.Add(verdict);
    TallyFor(wavelength).counts.Add(verdict);
    if (verdict == Verdict::Fail)
        m_summary.failedRows.append(RowName(row, no));
    else if (verdict == Verdict::NoValue)
        m_summary.noValueRows.append(RowName(row, no));
}

LimitSummary CSummaryBuilder::Result() const {
    LimitSummary result = m_summary;
    for (const auto& [nm, tally] : m_numeric)
        result.wavelengths.append(tally);
    result.wavelengths.append(m_others);
    return result;
}

} // namespace limits
