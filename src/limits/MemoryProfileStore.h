#pragma once
// A profile store that keeps the user profiles and the choice in memory for the life of the
// object: the store of a program run without a results library, and of tests.
//
// Thread ownership: one thread (the one that uses it).
#include "limits/LimitProfile.h"

namespace limits {

class CMemoryProfileStore : public IProfileStore {
public:
    QList<LimitProfile> UserProfiles() const override { return m_profiles; }
    Outcome SaveUserProfile(const LimitProfile& profile) override;
    Outcome RemoveUserProfile(const QString& name) override;
    QString SelectedProfileName() const override { return m_strSelected; }
    Outcome SelectProfile(const QString& name) override;

private:
    QList<LimitProfile> m_profiles;
    QString m_strSelected;
};

} // namespace limits
