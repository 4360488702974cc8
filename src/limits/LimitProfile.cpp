#include "limits/LimitProfile.h"

#include "limits/PowerValue.h"

namespace limits {

std::optional<WavelengthLimit> LimitFor(const LimitProfile& profile, int wavelengthNm) {
    for (const WavelengthLimit& limit : profile.limits)
        if (limit.wavelengthNm == wavelengthNm)
            return limit;
    return std::nullopt;
}

Verdict Judge(const LimitProfile& profile, QByteArrayView wavelengthCell,
              QByteArrayView logPowerCell) {
    const std::optional<int> nm = ParseWavelengthNm(wavelengthCell);
    const std::optional<WavelengthLimit> limit = nm ? LimitFor(profile, *nm) : std::nullopt;
    if (!limit)
        return Verdict::NoLimit;
    const std::optional<DecimalValue> power = ParseLogPower(logPowerCell);
    if (!power)
        return Verdict::NoValue;
    return power->WithinInclusive(limit->lowestDbm, limit->highestDbm) ? Verdict::Pass
                                                                       : Verdict::Fail;
}

QList<LimitProfile> BuiltInProfiles() {
    return {
        LimitProfile{QStringLiteral("GPON class B+ ONU receive"), true, {{1490, -27, -8}}},
        LimitProfile{QStringLiteral("GPON class C+ ONU receive"), true, {{1490, -30, -8}}},
        LimitProfile{QStringLiteral("XGS-PON (N1/N2/E1) ONU receive"), true, {{1577, -28, -9}}},
    };
}

} // namespace limits
