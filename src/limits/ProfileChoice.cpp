/*
 * Joins the built-in profiles with those of a store, looks up the store's selected name in the
 * joined list, and checks an edited profile before it is saved. The check stops at the first
 * problem, taking the name first and then the limits in order, so one call reports one problem.
 */
#include "limits/ProfileChoice.h"

#include <QSet>
#include <QStringList>
#include <cmath>

namespace limits {

QList<LimitProfile> AllProfiles(const IProfileStore* store) {
    QList<LimitProfile> all = BuiltInProfiles();
    if (store) {
        for (LimitProfile p : store->UserProfiles()) {
            p.builtIn = false;
            all.append(p);
        }
    }
    return all;
}

std::optional<LimitProfile> ChosenProfile(const IProfileStore* store) {
    if (!store)
        return std::nullopt;
    const QString name = store->SelectedProfileName();
    if (name.isEmpty())
        return std::nullopt;
    // The match is exact and the first one wins. Built-ins lead the list, so a user profile with
    // the same name would be hidden.
    for (const LimitProfile& p : AllProfiles(store))
        if (p.name == name)
            return p;
    return std::nullopt;
}

ProfileCheck CheckUserProfile(const LimitProfile& profile, const QStringList& otherUserNames) {
    const QString name = profile.name.trimmed();
    if (name.isEmpty())
        return {ProfileProblem::EmptyName, -1};
    for (const LimitProfile& builtIn : BuiltInProfiles())
        if (builtIn.name.compare(name, Qt::CaseInsensitive) == 0)
            return {ProfileProblem::BuiltInName, -1};
    // Outer blanks and case do not count here: " Lab" and "lab" clash.
    for (const QString& other : otherUserNames)
        if (other.trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return {ProfileProblem::DuplicateName, -1};
    if (profile.limits.isEmpty())
        return {ProfileProblem::NoWavelength, -1};
    QSet<int> seen;
    for (int i = 0; i < profile.limits.size(); ++i) {
        const WavelengthLimit& limit = profile.limits[i];
        if (limit.wavelengthNm <= 0)
            return {ProfileProblem::BadWavelength, i};
        if (seen.contains(limit.wavelengthNm))
            return {ProfileProblem::DuplicateWavelength, i};
        seen.insert(limit.wavelengthNm);
        if (!std::isfinite(limit.lowestDbm) || !std::isfinite(limit.highestDbm))
            return {ProfileProblem::BadBound, i};
        // Equal bounds pass: -8 to -8 is met by exactly -8.
        if (limit.lowestDbm > limit.highestDbm)
            return {ProfileProblem::LowestAboveHighest, i};
    }
    return {};
}

} // namespace limits
