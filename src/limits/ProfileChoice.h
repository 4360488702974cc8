#pragma once
// The profiles a user can choose from and the one chosen: the built-in profiles first, then
// the store's user profiles; and the checks a profile passes before it is kept.
//
// Thread ownership: none (pure functions over a store used on the caller's thread).
#include "limits/LimitProfile.h"

#include <optional>

namespace limits {

// The built-in profiles, then the store's user profiles (only the built-ins without a store).
QList<LimitProfile> AllProfiles(const IProfileStore* store);

// The chosen profile, found by the store's selected name; nothing when none is chosen, when
// there is no store, or when the name no longer names a profile.
std::optional<LimitProfile> ChosenProfile(const IProfileStore* store);

// What is wrong with a profile a user wants to keep.
enum class ProfileProblem {
    None,
    EmptyName,     // the name is empty or blank
    BuiltInName,   // the name is that of a built-in profile
    DuplicateName, // another user profile has the name
    NoWavelength,  // the profile has no limit at all
    BadWavelength, // a wavelength is not a positive whole number of nanometres
    DuplicateWavelength,
    BadBound, // a bound is not a finite number
    LowestAboveHighest,
};

struct ProfileCheck {
    ProfileProblem problem = ProfileProblem::None;
    int limitIndex = -1; // the limit the problem is in, -1 for the name and the whole profile
    bool Ok() const { return problem == ProfileProblem::None; }
};

// Checks a user profile. `otherUserNames` are the names of the other user profiles (the one
// being edited left out, so that saving it under its own name is allowed).
ProfileCheck CheckUserProfile(const LimitProfile& profile, const QStringList& otherUserNames);

} // namespace limits
