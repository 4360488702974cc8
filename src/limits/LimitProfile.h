#pragma once
// PON pass/fail limits: per wavelength, the lowest and highest acceptable received power in dBm
// (both inclusive), grouped in named profiles. The built-in profiles are read-only; users copy
// them or make their own, which a profile store keeps.
//
// Thread ownership: none (value types and pure functions); a store is used on one thread.
#include "base/Outcome.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

namespace limits {

struct WavelengthLimit {
    int wavelengthNm = 0;
    double lowestDbm = 0;
    double highestDbm = 0;
};

struct LimitProfile {
    QString name;
    bool builtIn = false;
    QList<WavelengthLimit> limits;
};

enum class Verdict {
    Pass,
    Fail,
    NoLimit, // the profile has no limit for the record's wavelength
    NoValue, // the logarithmic power is not a number
};

// The limit of the profile for a wavelength, if it has one.
std::optional<WavelengthLimit> LimitFor(const LimitProfile& profile, int wavelengthNm);

// Judges one record from its wavelength and logarithmic power cells as shown (GBK bytes, as the
// meter wrote them).
Verdict Judge(const LimitProfile& profile, QByteArrayView wavelengthCell,
              QByteArrayView logPowerCell);

// GPON class B+ and C+ ONU receive at 1490 nm, XGS-PON ONU receive at 1577 nm.
QList<LimitProfile> BuiltInProfiles();

// Where user profiles and the chosen profile are kept (the results library).
class IProfileStore {
public:
    virtual ~IProfileStore() = default;
    virtual QList<LimitProfile> UserProfiles() const = 0;
    // Inserts the profile, or replaces the user profile of the same name.
    virtual Outcome SaveUserProfile(const LimitProfile& profile) = 0;
    virtual Outcome RemoveUserProfile(const QString& name) = 0;
    // The chosen profile's name; empty when none is chosen (the default).
    virtual QString SelectedProfileName() const = 0;
    virtual Outcome SelectProfile(const QString& name) = 0;
};

} // namespace limits
