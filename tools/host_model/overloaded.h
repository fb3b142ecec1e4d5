// overloaded{f, g, ...}: one callable of several lambdas, for std::visit.
#pragma once

template <class... Handlers>
struct overloaded : Handlers... {
    using Handlers::operator()...;
};
template <class... Handlers>
overloaded(Handlers...) -> overloaded<Handlers...>;
