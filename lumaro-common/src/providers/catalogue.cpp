#include "providers/catalogue.h"

namespace lumaro {
namespace {

constexpr BuiltinModel kClaudeModels[] = {{"", "기본 모델"}, {"opus", "Opus"}, {"sonnet", "Sonnet"}, {"haiku", "Haiku"}};
constexpr BuiltinModel kChatgptModels[] = {{"", "기본 모델"}};
constexpr BuiltinModel kGeminiModels[] = {{"", "기본 모델"}};

constexpr std::string_view kClaudeEfforts[] = {"low", "medium", "high", "xhigh", "max"};

Provider checked(Provider provider) noexcept {
  return static_cast<size_t>(provider) < kProviderCount ? provider : Provider::claude;
}

}  // namespace

std::optional<Provider> parse_provider(std::string_view id) noexcept {
  for (const Provider p : kAllProviders) {
    if (kProviders[p].id == id) return p;
  }
  return std::nullopt;
}

Provider provider_or_default(std::string_view id) noexcept { return parse_provider(id).value_or(Provider::claude); }

const ProviderInfo& provider_info(Provider provider) noexcept { return kProviders[checked(provider)]; }
std::string_view provider_id(Provider provider) noexcept { return provider_info(provider).id; }
std::string_view provider_label(Provider provider) noexcept { return provider_info(provider).label; }
std::string_view provider_product_name(Provider provider) noexcept { return provider_info(provider).product; }

std::span<const BuiltinModel> builtin_models(Provider provider) noexcept {
  switch (checked(provider)) {
    case Provider::chatgpt: return kChatgptModels;
    case Provider::gemini: return kGeminiModels;
    case Provider::claude: break;
  }
  return kClaudeModels;
}

ModelAndEffort split_model_effort(std::string_view model) noexcept {
  const size_t at = model.find('@');
  if (at == std::string_view::npos) return {model, {}, false};
  return {model.substr(0, at), model.substr(at + 1), true};
}

bool accepts_effort(Provider provider, std::string_view effort) noexcept {
  switch (checked(provider)) {
    case Provider::claude:
      for (std::string_view known : kClaudeEfforts) {
        if (effort == known) return true;
      }
      return false;
    case Provider::chatgpt:
      if (effort.empty()) return false;
      for (const char c : effort) {
        if (c < 'a' || c > 'z') return false;
      }
      return true;
    case Provider::gemini: break;
  }
  return false;
}

}  // namespace lumaro
