/*
 * Keeps the user profiles in a list keyed by exact name, beside the name of the selected one, so
 * saving under an existing name replaces that entry in place.
 */
#include "limits/MemoryProfileStore.h"

namespace limits {

Outcome CMemoryProfileStore::SaveUserProfile(const LimitProfile& profile) {
    if (profile.name.trimmed().isEmpty())
        return Outcome::Failure(FailureKind::Io, QStringLiteral("a profile needs a name"));
    LimitProfile stored = profile;
    stored.builtIn = false;
    for (LimitProfile& p : m_profiles) {
        if (p.name == stored.name) {
            p = stored;
            return Outcome::Success();
        }
    }
    m_profiles.append(stored);
    return Outcome::Success();
}

Outcome CMemoryProfileStore::RemoveUserProfile(const QString& name) {
    for (qsizetype i = 0; i < m_profiles.size(); ++i) {
        if (m_profiles[i].name == name) {
            m_profiles.removeAt(i);
            // The selection goes with its profile, so it does not keep the removed name.
            if (m_strSelected == name)
                m_strSelected.clear();
            return Outcome::Success();
        }
    }
    return Outcome::Failure(FailureKind::NotFound, QStringLiteral("no user profile named ") + name);
}

// The name is not looked up in m_profiles, since it may be that of a built-in profile.
Outcome CMemoryProfileStore::SelectProfile(const QString& name) {
    m_strSelected = name;
    return Outcome::Success();
}

} // namespace limits
