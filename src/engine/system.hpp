#pragma once
// Systems: plain functions (or lambdas) whose parameters name what they use.
//
//   Res<T>, ResMut<T>           a resource that must exist (std::logic_error otherwise)
//   OptRes<T>, OptResMut<T>     a resource that may be missing
//   Query<...>                  see query.hpp
//   Commands& / Commands        deferred commands, applied right after the system
//   MessageWriter<T>            write messages of type T
//   MessageReader<T>            read each message of type T once, in write order
//   Local<T>                    state kept by this system between runs (default-constructed)
//   World&                      the whole world, for exclusive systems
//
// A system returns void, or an Outcome when its run can fail: `return ok();` or
// `return fail("no primary GUI context");`. The schedule reports a failed run as a warning that
// names the system and holds the text, once while the same failure lasts: again only when the
// text changes or after a run that succeeded. A failed run's commands still apply.
//
// A run condition is a system that returns bool; wrap one with `condition(f)` to combine it
// with `&&`, `||` and `!` (evaluated left to right, short-circuiting).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/commands.hpp"
#include "engine/query.hpp"
#include "engine/world.hpp"

namespace engine {

// What a system's run gives back: ok, or failed with a text for the engine to report.
class [[nodiscard]] Outcome {
 public:
  Outcome() = default;  // ok
  bool failed() const { return failed_; }
  // The failure's text; empty when ok.
  const std::string& error() const { return error_; }

 private:
  friend Outcome fail(std::string text);
  bool failed_ = false;
  std::string error_;
};

inline Outcome ok() { return {}; }
inline Outcome fail(std::string text) {
  Outcome out;
  out.failed_ = true;
  out.error_ = std::move(text);
  return out;
}

// What a parameter sees of the running system.
struct SystemContext {
  World& world;
  Tick last_run;
  Tick this_run;
  CommandQueue& commands;
  const std::string& system_name;
};

template <class T>
class Res {
 public:
  Res(const T* value, const ComponentTicks* ticks, Tick last_run)
      : value_(value), ticks_(ticks), last_run_(last_run) {}
  const T& operator*() const { return *value_; }
  const T* operator->() const { return value_; }
  const T& get() const { return *value_; }
  bool is_added() const { return ticks_->added > last_run_; }
  bool is_changed() const { return ticks_->changed > last_run_; }

 private:
  const T* value_;
  const ComponentTicks* ticks_;
  Tick last_run_;
};

// Non-const access marks the resource changed.
template <class T>
class ResMut {
 public:
  ResMut(T* value, ComponentTicks* ticks, Tick last_run, Tick now)
      : value_(value), ticks_(ticks), last_run_(last_run), now_(now) {}
  T& operator*() { return get(); }
  T* operator->() { return &get(); }
  T& get() {
    ticks_->changed = now_;
    return *value_;
  }
  const T& operator*() const { return *value_; }
  const T* operator->() const { return value_; }
  bool is_added() const { return ticks_->added > last_run_; }
  bool is_changed() const { return ticks_->changed > last_run_; }

 private:
  T* value_;
  ComponentTicks* ticks_;
  Tick last_run_;
  Tick now_;
};

template <class T>
class OptRes {
 public:
  OptRes(const T* value, const ComponentTicks* ticks, Tick last_run)
      : value_(value), ticks_(ticks), last_run_(last_run) {}
  explicit operator bool() const { return value_ != nullptr; }
  const T& operator*() const { return *value_; }
  const T* operator->() const { return value_; }
  const T* get() const { return value_; }
  bool is_added() const { return value_ && ticks_->added > last_run_; }
  bool is_changed() const { return value_ && ticks_->changed > last_run_; }

 private:
  const T* value_;
  const ComponentTicks* ticks_;
  Tick last_run_;
};

template <class T>
class OptResMut {
 public:
  OptResMut(T* value, ComponentTicks* ticks, Tick last_run, Tick now)
      : value_(value), ticks_(ticks), last_run_(last_run), now_(now) {}
  explicit operator bool() const { return value_ != nullptr; }
  T& operator*() { return *get(); }
  T* operator->() { return get(); }
  T* get() {
    if (value_) ticks_->changed = now_;
    return value_;
  }
  const T& operator*() const { return *value_; }
  const T* operator->() const { return value_; }
  bool is_added() const { return value_ && ticks_->added > last_run_; }
  bool is_changed() const { return value_ && ticks_->changed > last_run_; }

 private:
  T* value_;
  ComponentTicks* ticks_;
  Tick last_run_;
  Tick now_;
};

template <class T>
class Local {
 public:
  explicit Local(T* value) : value_(value) {}
  T& operator*() const { return *value_; }
  T* operator->() const { return value_; }
  T& get() const { return *value_; }

 private:
  T* value_;
};

template <class T>
class MessageWriter {
 public:
  explicit MessageWriter(Messages<T>* messages) : messages_(messages) {}
  void write(T value) { messages_->write(std::move(value)); }

 private:
  Messages<T>* messages_;
};

// The messages a reader has not seen yet, in write order; fixed when `read()` was called.
template <class T>
class MessageRange {
 public:
  using Entry = typename Messages<T>::Entry;
  MessageRange(const Messages<T>* m, std::size_t older_from, std::size_t older_to,
               std::size_t newer_from, std::size_t newer_to)
      : m_(m), older_from_(older_from), older_to_(older_to), newer_from_(newer_from),
        newer_to_(newer_to) {}

  class iterator {
   public:
    using difference_type = std::ptrdiff_t;
    using value_type = T;
    iterator() = default;
    iterator(const MessageRange* r, std::size_t i) : r_(r), i_(i) {}
    const T& operator*() const {
      std::size_t n_older = r_->older_to_ - r_->older_from_;
      if (i_ < n_older) return r_->m_->older()[r_->older_from_ + i_].value;
      return r_->m_->newer()[r_->newer_from_ + (i_ - n_older)].value;
    }
    const T* operator->() const { return &**this; }
    iterator& operator++() {
      ++i_;
      return *this;
    }
    void operator++(int) { ++i_; }
    bool operator==(const iterator& o) const { return i_ == o.i_; }

   private:
    const MessageRange* r_ = nullptr;
    std::size_t i_ = 0;
  };

  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, size()); }
  std::size_t size() const { return (older_to_ - older_from_) + (newer_to_ - newer_from_); }
  bool empty() const { return size() == 0; }

 private:
  const Messages<T>* m_;
  std::size_t older_from_, older_to_, newer_from_, newer_to_;
};

template <class T>
class MessageReader {
 public:
  MessageReader(const Messages<T>* messages, std::uint64_t* cursor)
      : messages_(messages), cursor_(cursor) {}

  // Hands out every message not read yet by this reader and marks them read.
  MessageRange<T> read() {
    auto [of, ot] = span_of(messages_->older());
    auto [nf, nt] = span_of(messages_->newer());
    *cursor_ = messages_->next_id();
    return MessageRange<T>(messages_, of, ot, nf, nt);
  }
  // Whether unread messages are waiting (does not read them).
  bool empty() const {
    return span_of(messages_->older()).second == span_of(messages_->older()).first &&
           span_of(messages_->newer()).second == span_of(messages_->newer()).first;
  }
  std::size_t count() const {
    auto [of, ot] = span_of(messages_->older());
    auto [nf, nt] = span_of(messages_->newer());
    return (ot - of) + (nt - nf);
  }
  // Marks every waiting message read.
  void clear() { *cursor_ = messages_->next_id(); }

 private:
  std::pair<std::size_t, std::size_t> span_of(
      const std::vector<typename Messages<T>::Entry>& v) const {
    if (v.empty() || v.back().id < *cursor_) return {v.size(), v.size()};
    std::uint64_t first = v.front().id;
    std::size_t from = *cursor_ > first ? std::size_t(*cursor_ - first) : 0;
    return {from, v.size()};
  }
  const Messages<T>* messages_;
  std::uint64_t* cursor_;
};

// How each parameter type is set up once and fetched for every run.
template <class P>
struct Param {
  static_assert(sizeof(P) == 0, "not a system parameter type");
};

template <>
struct Param<World> {
  struct State {};
  static State init(World&) { return {}; }
  static World& fetch(State&, SystemContext& c) { return c.world; }
};

template <>
struct Param<Commands> {
  using State = std::optional<Commands>;
  static State init(World&) { return std::nullopt; }
  static Commands& fetch(State& s, SystemContext& c) { return s.emplace(c.world, c.commands); }
};

[[noreturn]] void missing_parameter_resource(const std::string& system,
                                             const std::type_info& type);

template <class T>
struct Param<Res<T>> {
  struct State {};
  static State init(World&) { return {}; }
  static Res<T> fetch(State&, SystemContext& c) {
    auto [v, t] = c.world.resource_entry<T>();
    if (!v) missing_parameter_resource(c.system_name, typeid(T));
    return Res<T>(v, t, c.last_run);
  }
};

template <class T>
struct Param<ResMut<T>> {
  struct State {};
  static State init(World&) { return {}; }
  static ResMut<T> fetch(State&, SystemContext& c) {
    auto [v, t] = c.world.resource_entry<T>();
    if (!v) missing_parameter_resource(c.system_name, typeid(T));
    return ResMut<T>(v, t, c.last_run, c.this_run);
  }
};

template <class T>
struct Param<OptRes<T>> {
  struct State {};
  static State init(World&) { return {}; }
  static OptRes<T> fetch(State&, SystemContext& c) {
    auto [v, t] = c.world.resource_entry<T>();
    return OptRes<T>(v, t, c.last_run);
  }
};

template <class T>
struct Param<OptResMut<T>> {
  struct State {};
  static State init(World&) { return {}; }
  static OptResMut<T> fetch(State&, SystemContext& c) {
    auto [v, t] = c.world.resource_entry<T>();
    return OptResMut<T>(v, t, c.last_run, c.this_run);
  }
};

template <class T>
struct Param<Local<T>> {
  using State = std::unique_ptr<T>;
  static State init(World&) { return std::make_unique<T>(); }
  static Local<T> fetch(State& s, SystemContext&) { return Local<T>(s.get()); }
};

template <class T>
struct Param<MessageWriter<T>> {
  struct State {};
  static State init(World& w) {
    w.init_messages<T>();
    return {};
  }
  static MessageWriter<T> fetch(State&, SystemContext& c) {
    return MessageWriter<T>(&c.world.init_messages<T>());
  }
};

template <class T>
struct Param<MessageReader<T>> {
  using State = std::uint64_t;  // id of the next message to read
  static State init(World& w) {
    w.init_messages<T>();
    return 0;
  }
  static MessageReader<T> fetch(State& s, SystemContext& c) {
    return MessageReader<T>(&c.world.init_messages<T>(), &s);
  }
};

template <class... Args>
struct Param<Query<Args...>> {
  struct State {};
  static State init(World&) { return {}; }
  static Query<Args...> fetch(State&, SystemContext& c) {
    return Query<Args...>(c.world, c.last_run);
  }
};

namespace detail {

template <class F, class = void>
struct FnTraits {};
template <class R, class... A>
struct FnTraits<R (*)(A...), void> {
  using Ret = R;
  using Args = std::tuple<A...>;
};
template <class R, class... A>
struct FnTraits<R(A...), void> : FnTraits<R (*)(A...)> {};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) const, void> : FnTraits<R (*)(A...)> {};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...), void> : FnTraits<R (*)(A...)> {};
template <class F>
struct FnTraits<F, std::void_t<decltype(&F::operator())>> : FnTraits<decltype(&F::operator())> {};

template <class A>
using ParamOf = Param<std::remove_cvref_t<A>>;

template <class F>
inline constexpr char key_tag = 0;

}  // namespace detail

// Identifies a system for `after`: a function by its address, any other callable by its type.
using SystemKey = const void*;
template <class F>
SystemKey system_key(const F& f) {
  if constexpr (std::is_pointer_v<F> && std::is_function_v<std::remove_pointer_t<F>>)
    return reinterpret_cast<SystemKey>(f);
  else if constexpr (std::is_function_v<F>)
    return reinterpret_cast<SystemKey>(&f);
  else
    return &detail::key_tag<F>;
}

// A system as a schedule holds it, with the state of its parameters. A run gives back R: an
// Outcome for a system, the answer for a run condition.
template <class R>
class BasicSystem {
 public:
  virtual ~BasicSystem() = default;
  // Runs once, then applies the commands it queued (a failed run's too).
  virtual R run(World& world) = 0;
  const std::string& name() const { return name_; }

 protected:
  std::string name_;
};
using System = BasicSystem<Outcome>;
using ConditionSystem = BasicSystem<bool>;

// A function as a system (R = Outcome; a void or bool function's run is ok) or as a run
// condition (R = bool).
template <class F, class R = Outcome>
class FunctionSystem final : public BasicSystem<R> {
  using Traits = detail::FnTraits<F>;
  using Args = typename Traits::Args;
  using Ret = typename Traits::Ret;
  static_assert(std::is_void_v<Ret> || std::is_same_v<Ret, bool> || std::is_same_v<Ret, Outcome>,
                "a system returns void or an Outcome, a run condition bool");
  static_assert(std::is_same_v<R, Outcome> || std::is_same_v<Ret, bool>,
                "a run condition returns bool");

 public:
  FunctionSystem(F f, World& world) : f_(std::move(f)) {
    this->name_ = type_name<F>();
    init(world, std::make_index_sequence<std::tuple_size_v<Args>>{});
  }

  R run(World& world) override {
    Tick this_run = world.increment_tick();
    SystemContext ctx{world, last_run_, this_run, queue_, this->name_};
    R result = call(ctx, std::make_index_sequence<std::tuple_size_v<Args>>{});
    last_run_ = this_run;
    // Whatever happens after this run (its commands, later systems, changes between frames)
    // is newer than it.
    world.increment_tick();
    if (!queue_.empty()) queue_.apply(world);
    return result;
  }

 private:
  template <std::size_t... I>
  void init(World& world, std::index_sequence<I...>) {
    ((std::get<I>(states_) =
          detail::ParamOf<std::tuple_element_t<I, Args>>::init(world)),
     ...);
  }
  template <std::size_t... I>
  R call(SystemContext& ctx, std::index_sequence<I...>) {
    if constexpr (std::is_same_v<Ret, R>) {
      return f_(
          detail::ParamOf<std::tuple_element_t<I, Args>>::fetch(std::get<I>(states_), ctx)...);
    } else {
      f_(detail::ParamOf<std::tuple_element_t<I, Args>>::fetch(std::get<I>(states_), ctx)...);
      return ok();
    }
  }

  template <class Tuple>
  struct States;
  template <class... A>
  struct States<std::tuple<A...>> {
    using type = std::tuple<typename detail::ParamOf<A>::State...>;
  };

  F f_;
  typename States<Args>::type states_;
  Tick last_run_ = 0;
  CommandQueue queue_;
};

template <class F>
concept SystemFunction = requires { typename detail::FnTraits<std::decay_t<F>>::Ret; };

template <class F>
concept ConditionFunction =
    SystemFunction<F> && std::is_same_v<typename detail::FnTraits<std::decay_t<F>>::Ret, bool>;

// A run condition tree, instantiated anew (with its own state) for every system it guards.
class Condition {
 public:
  template <ConditionFunction F>
  Condition(F f) {  // NOLINT: implicit so that plain functions combine with conditions
    auto node = std::make_shared<Node>();
    node->kind = Kind::Leaf;
    node->make = [f = std::decay_t<F>(f)](World& w) -> std::unique_ptr<ConditionSystem> {
      return std::make_unique<FunctionSystem<std::decay_t<F>, bool>>(f, w);
    };
    node_ = std::move(node);
  }

  friend Condition operator&&(Condition a, Condition b) { return join(Kind::And, a, b); }
  friend Condition operator||(Condition a, Condition b) { return join(Kind::Or, a, b); }
  friend Condition operator!(Condition a) { return join(Kind::Not, a, a); }

  // The evaluable form with fresh state.
  class Instance {
   public:
    bool evaluate(World& world);

   private:
    friend class Condition;
    int kind = 0;
    std::unique_ptr<ConditionSystem> system;
    std::unique_ptr<Instance> a, b;
  };
  std::unique_ptr<Instance> instantiate(World& world) const;

 private:
  enum class Kind { Leaf, And, Or, Not };
  struct Node {
    Kind kind;
    std::function<std::unique_ptr<ConditionSystem>(World&)> make;
    std::shared_ptr<const Node> a, b;
  };
  Condition() = default;
  static Condition join(Kind kind, const Condition& a, const Condition& b);
  static std::unique_ptr<Instance> instantiate(const Node& node, World& world);
  std::shared_ptr<const Node> node_;
};

template <ConditionFunction F>
Condition condition(F f) {
  return Condition(std::move(f));
}

// Systems on their way into a schedule, with their orderings and run conditions.
class SystemConfigs {
 public:
  struct Spec {
    std::function<std::unique_ptr<System>(World&)> make;
    SystemKey key;
    std::vector<Condition> conditions;
    std::vector<SystemKey> after;
  };

  // Adds a run condition to every system here (each evaluates its own copy when it is due).
  SystemConfigs& run_if(Condition c) & {
    for (auto& s : specs_) s.conditions.push_back(c);
    return *this;
  }
  SystemConfigs&& run_if(Condition c) && { return std::move(run_if(std::move(c))); }
  // Every system here runs after every system added under `f` to the same schedule.
  template <SystemFunction F>
  SystemConfigs& after(const F& f) & {
    SystemKey key = system_key(f);
    for (auto& s : specs_) s.after.push_back(key);
    return *this;
  }
  template <SystemFunction F>
  SystemConfigs&& after(const F& f) && {
    return std::move(after(f));
  }

  const std::vector<Spec>& specs() const { return specs_; }
  // Pairs (earlier, later) of indices into specs().
  const std::vector<std::pair<std::size_t, std::size_t>>& edges() const { return edges_; }

 private:
  template <class F>
  friend SystemConfigs system(F f);
  template <class... S>
  friend SystemConfigs chain(S&&... s);
  template <class... S>
  friend SystemConfigs group(S&&... s);
  friend SystemConfigs into_configs(SystemConfigs c);

  // Appends `other`'s systems; returns the index range they took.
  std::pair<std::size_t, std::size_t> append(SystemConfigs other) {
    std::size_t base = specs_.size();
    for (auto& s : other.specs_) specs_.push_back(std::move(s));
    for (auto [a, b] : other.edges_) edges_.emplace_back(a + base, b + base);
    return {base, specs_.size()};
  }

  std::vector<Spec> specs_;
  std::vector<std::pair<std::size_t, std::size_t>> edges_;
};

template <class F>
SystemConfigs system(F f) {
  static_assert(SystemFunction<F>, "a system is a function or a lambda with one call operator");
  using D = std::decay_t<F>;
  SystemConfigs out;
  D fn = f;
  SystemKey key = system_key(fn);
  out.specs_.push_back({[fn](World& w) -> std::unique_ptr<System> {
                          return std::make_unique<FunctionSystem<D>>(fn, w);
                        },
                        key,
                        {},
                        {}});
  return out;
}

inline SystemConfigs into_configs(SystemConfigs c) { return c; }
template <class F>
  requires(!std::is_same_v<std::decay_t<F>, SystemConfigs>)
SystemConfigs into_configs(F&& f) {
  return system(std::forward<F>(f));
}

// Runs its members in exactly the given order (a member may itself be a group or chain).
template <class... S>
SystemConfigs chain(S&&... s) {
  SystemConfigs out;
  std::pair<std::size_t, std::size_t> previous{0, 0};
  bool first = true;
  auto add = [&](SystemConfigs member) {
    auto range = out.append(std::move(member));
    if (!first)
      for (std::size_t a = previous.first; a < previous.second; ++a)
        for (std::size_t b = range.first; b < range.second; ++b) out.edges_.emplace_back(a, b);
    first = false;
    previous = range;
  };
  (add(into_configs(std::forward<S>(s))), ...);
  return out;
}

// Members with no order among them, for shared conditions or orderings.
template <class... S>
SystemConfigs group(S&&... s) {
  SystemConfigs out;
  (out.append(into_configs(std::forward<S>(s))), ...);
  return out;
}

}  // namespace engine
