#pragma once
// Typed host functions: bindTyped registers an ordinary C++ function with the window so that the
// page can call it with plain JSON values.
//
//   - Parameters: bool, std::string, integral numbers, double (by value or const reference). The
//     call's JSON argument array must have exactly one element per parameter, each of the fitting
//     JSON type (a number that does not fit the integral type counts as a misfit); on a misfit the
//     call is rejected and the function is not run.
//   - Results, at most two, the second being an error: void → null; T → the JSON of T; Error →
//     rejected with its text when set, else null; Result<T> → rejected with its error's text when
//     set, else the JSON of the value. T is bool, std::string, an integral number, double,
//     Json or std::map<std::string, std::string>.
//
// Anything else (a generic lambda, an overloaded call operator, another result type) does not
// compile; BindableFunction<F> tells whether F fits.
#include <concepts>
#include <cstddef>
#include <map>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/error.h"
#include "core/format.h"
#include "core/json.h"
#include "platform/window.h"

namespace darvia {
namespace bind_detail {

using json = Json;

// The parameter list and result of a callable with one fixed signature.
template <class R, class... A>
struct SignatureOf {
  using Ret = R;
  using Params = std::tuple<std::remove_cvref_t<A>...>;
  static constexpr bool known = true;
};

template <class T>
struct FunctionTraits {
  static constexpr bool known = false;
};
template <class R, class... A>
struct FunctionTraits<R(A...)> : SignatureOf<R, A...> {};
template <class R, class... A>
struct FunctionTraits<R(A...) noexcept> : SignatureOf<R, A...> {};
template <class R, class... A>
struct FunctionTraits<R (*)(A...)> : SignatureOf<R, A...> {};
template <class R, class... A>
struct FunctionTraits<R (*)(A...) noexcept> : SignatureOf<R, A...> {};
template <class C, class R, class... A>
struct FunctionTraits<R (C::*)(A...)> : SignatureOf<R, A...> {};
template <class C, class R, class... A>
struct FunctionTraits<R (C::*)(A...) const> : SignatureOf<R, A...> {};
template <class C, class R, class... A>
struct FunctionTraits<R (C::*)(A...) noexcept> : SignatureOf<R, A...> {};
template <class C, class R, class... A>
struct FunctionTraits<R (C::*)(A...) const noexcept> : SignatureOf<R, A...> {};

// Plain functions and function pointers by their type; objects by their one call operator.
template <class F>
struct CallableTraits : FunctionTraits<F> {};
template <class F>
requires requires { &F::operator(); }
struct CallableTraits<F> : FunctionTraits<decltype(&F::operator())> {};

// Character types are not numbers here (std::int8_t and std::uint8_t are).
template <class T>
inline constexpr bool isCharacter =
    std::is_same_v<T, char> || std::is_same_v<T, wchar_t> || std::is_same_v<T, char8_t> ||
    std::is_same_v<T, char16_t> || std::is_same_v<T, char32_t>;

template <class T>
inline constexpr bool isNumber = std::is_integral_v<T> && !std::is_same_v<T, bool> && !isCharacter<T>;

template <class T>
inline constexpr bool isParam =
    std::is_same_v<T, bool> || std::is_same_v<T, std::string> || isNumber<T> || std::is_same_v<T, double>;

template <class T>
inline constexpr bool isValue =
    isParam<T> || std::is_same_v<T, json> || std::is_same_v<T, std::map<std::string, std::string>>;

template <class R>
struct ResultKind {
  static constexpr bool ok = std::is_void_v<R> || std::is_same_v<R, Error> || isValue<R>;
};
template <class T>
struct ResultKind<Result<T>> {
  static constexpr bool ok = isValue<T>;
};

template <class Tuple>
struct ParamsFit;
template <class... P>
struct ParamsFit<std::tuple<P...>> {
  static constexpr bool ok = (isParam<P> && ...);
};

template <class F>
constexpr bool bindable() {
  if constexpr (!CallableTraits<F>::known) {
    return false;
  } else {
    return ResultKind<typename CallableTraits<F>::Ret>::ok &&
           ParamsFit<typename CallableTraits<F>::Params>::ok;
  }
}

// Decodes one JSON value into a parameter; false when the JSON type or range does not fit.
template <class T>
bool decodeArg(const json& v, T& out) {
  if constexpr (std::is_same_v<T, bool>) {
    if (!v.is_boolean()) return false;
    out = v.get<bool>();
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!v.is_string()) return false;
    out = v.get_ref<const std::string&>();
  } else if constexpr (std::is_same_v<T, double>) {
    if (!v.is_number()) return false;
    out = v.get<double>();
  } else {
    if (v.is_number_unsigned()) {
      const auto u = v.get<std::uint64_t>();
      if (!std::in_range<T>(u)) return false;
      out = static_cast<T>(u);
    } else if (v.is_number_integer()) {
      const auto i = v.get<std::int64_t>();
      if (!std::in_range<T>(i)) return false;
      out = static_cast<T>(i);
    } else {
      return false;
    }
  }
  return true;
}

inline const char* jsonTypeName(const json& v) { return v.is_number() ? "number" : v.type_name(); }

template <class Params, std::size_t... I>
Error decodeArgs(const std::string& name, const json& args, Params& params, std::index_sequence<I...>) {
  constexpr std::size_t count = sizeof...(I);
  if (!args.is_array()) return errorf("%s: gli argomenti non sono un elenco", name);
  if (args.size() != count) return errorf("%s: attesi %d argomenti, ricevuti %d", name, count, args.size());
  (void)params;
  std::size_t misfit = count;  // index of the first argument that does not fit
  ((misfit == count && !decodeArg(args[I], std::get<I>(params)) ? void(misfit = I) : void()), ...);
  if (misfit == count) return {};
  return errorf("%s: l'argomento %d non è del tipo atteso (%s)", name, misfit + 1,
                jsonTypeName(args[misfit]));
}

template <class R>
Result<json> toReply(R&& r) {
  using T = std::remove_cvref_t<R>;
  if constexpr (std::is_same_v<T, Error>) {
    if (r) return r;
    return json(nullptr);
  } else if constexpr (requires {
                         r.err;
                         r.value;
                       }) {
    if (r.err) return r.err;
    return json(std::move(r.value));
  } else {
    return json(std::forward<R>(r));
  }
}

}  // namespace bind_detail

template <class F>
concept BindableFunction = bind_detail::bindable<std::remove_cvref_t<F>>();

template <class F>
Error bindTyped(Window& w, const std::string& name, F fn) {
  static_assert(BindableFunction<F>,
                "bindTyped takes a function of bool, std::string, integral or double parameters whose result "
                "is void, a value, Error or Result<value>");
  using Traits = bind_detail::CallableTraits<F>;
  using Params = typename Traits::Params;
  using Ret = typename Traits::Ret;
  return w.bind(name, [name, fn = std::move(fn)](const Json& args) mutable -> Result<Json> {
    Params params;
    constexpr auto indices = std::make_index_sequence<std::tuple_size_v<Params>>();
    if (Error err = bind_detail::decodeArgs(name, args, params, indices)) return err;
    if constexpr (std::is_void_v<Ret>) {
      std::apply(fn, std::move(params));
      return Json(nullptr);
    } else {
      return bind_detail::toReply(std::apply(fn, std::move(params)));
    }
  });
}

}  // namespace darvia
