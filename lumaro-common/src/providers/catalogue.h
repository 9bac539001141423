// The three AI providers, always in this order, and the model choices built
// into the system. The Provider enum is what the rest of the system passes
// around; ids travel in requests, the settings file and the state event.
// Pure data and functions: any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace lumaro {

// Catalogue order: the order of the state event's provider list.
enum class Provider : uint8_t { claude, chatgpt, gemini };

inline constexpr size_t kProviderCount = 3;
inline constexpr std::array<Provider, kProviderCount> kAllProviders{Provider::claude, Provider::chatgpt,
                                                                    Provider::gemini};

// One value per provider, indexed by the enum; iterates in catalogue order.
template <typename T>
struct ProviderArray {
  std::array<T, kProviderCount> values{};

  constexpr T& operator[](Provider p) noexcept { return values[static_cast<size_t>(p)]; }
  constexpr const T& operator[](Provider p) const noexcept { return values[static_cast<size_t>(p)]; }
  constexpr auto begin() noexcept { return values.begin(); }
  constexpr auto end() noexcept { return values.end(); }
  constexpr auto begin() const noexcept { return values.begin(); }
  constexpr auto end() const noexcept { return values.end(); }
  bool operator==(const ProviderArray&) const = default;
};

struct ProviderInfo {
  std::string_view id;       // "claude", "chatgpt", "gemini"
  std::string_view label;    // shown to the user
  std::string_view product;  // the tool's name in "not installed" messages
};

inline constexpr ProviderArray<ProviderInfo> kProviders{{{
    {"claude", "Claude", "Claude Code (Anthropic)"},
    {"chatgpt", "ChatGPT", "Codex CLI (OpenAI)"},
    {"gemini", "Gemini", "Gemini CLI (Google)"},
}}};

struct BuiltinModel {
  std::string_view id;  // empty: the tool's own default, no model option passed
  std::string_view label;
};

// Exact, case-sensitive match of a wire id; anything else (empty included)
// is nothing.
std::optional<Provider> parse_provider(std::string_view id) noexcept;
// The same, with anything unknown read as claude: no request is ever
// rejected for its provider.
Provider provider_or_default(std::string_view id) noexcept;

// A value outside the enum (only a cast can make one) reads as claude.
const ProviderInfo& provider_info(Provider provider) noexcept;
std::string_view provider_id(Provider provider) noexcept;
std::string_view provider_label(Provider provider) noexcept;
std::string_view provider_product_name(Provider provider) noexcept;

// The provider's built-in models in offer order; the first has the empty id.
std::span<const BuiltinModel> builtin_models(Provider provider) noexcept;

// A model string may end in "@" and a reasoning effort. Splits at the first
// "@"; the effort is empty and `has_effort` false when there is none.
struct ModelAndEffort {
  std::string_view model;
  std::string_view effort;
  bool has_effort = false;
};
ModelAndEffort split_model_effort(std::string_view model) noexcept;

// Effort values the provider's tool takes: claude one of low, medium, high,
// xhigh, max; chatgpt any non-empty run of a-z; gemini none.
bool accepts_effort(Provider provider, std::string_view effort) noexcept;

}  // namespace lumaro
