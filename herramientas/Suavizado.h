#pragma once

#include <array>
#include <optional>

// Log-linear presmoothing of a score distribution, as in Kolen and Brennan's equating: the
// counts n(x), x = 0 … `kPuntos` − 1, are fitted by m(x) = exp(β₀ + β₁ x + … + β_C x^C) by
// maximum (Poisson) likelihood. The fit keeps the total and the first C moments of the data,
// and every m(x) is above 0, so the percentiles of the smoothed distribution are never flat.
namespace suavizado {

inline constexpr int kPuntos = 23;
// Degrees tried when it is chosen by the AIC: more would follow the sampling noise of a few
// hundred students, which is what the smoothing is there to remove.
inline constexpr int kGradoMaximo = 6;

using Distribucion = std::array<double, kPuntos>;

struct Ajuste {
    Distribucion ajustada {}; // m(x), summing to the data's total
    int grado = 0;
    double logVerosimilitud = 0; // Poisson, at the fit
    double aic = 0; // 2 (C + 1) − 2 log L
};

// The fit of one degree; none when the likelihood has no maximum at that degree (data on too
// few scores for C moments, such as every student on one score) or the fit does not converge.
std::optional<Ajuste> ajustar(const Distribucion &cuentas, int grado);

// The fit of the degree 1 … `kGradoMaximo` of least AIC; none when no degree can be fitted.
std::optional<Ajuste> ajustarPorAic(const Distribucion &cuentas);

} // namespace suavizado
