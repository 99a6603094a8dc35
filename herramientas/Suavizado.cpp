#include "Suavizado.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace suavizado {

namespace {

constexpr int kIteraciones = 200;
// The fit has converged when every moment it keeps is the data's to this share of the total.
constexpr double kTolerancia = 1e-11;

using Matriz = std::vector<std::vector<double>>;

// x rescaled to −1 … 1, so that its powers up to the sixth stay of one size.
double centrado(int x)
{
    return (x - (kPuntos - 1) / 2.0) / ((kPuntos - 1) / 2.0);
}

// Solves H d = g in place by Cholesky (H is XᵀWX, symmetric and positive definite while every
// fitted count is positive); false when H is singular to working precision.
bool resolver(Matriz h, std::vector<double> &g)
{
    const int n = int(g.size());
    for (int j = 0; j < n; ++j) {
        for (int k = 0; k < j; ++k)
            h[j][j] -= h[j][k] * h[j][k];
        if (!(h[j][j] > 1e-300))
            return false;
        h[j][j] = std::sqrt(h[j][j]);
        for (int i = j + 1; i < n; ++i) {
            for (int k = 0; k < j; ++k)
                h[i][j] -= h[i][k] * h[j][k];
            h[i][j] /= h[j][j];
        }
    }
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < i; ++k)
            g[i] -= h[i][k] * g[k];
        g[i] /= h[i][i];
    }
    for (int i = n - 1; i >= 0; --i) {
        for (int k = i + 1; k < n; ++k)
            g[i] -= h[k][i] * g[k];
        g[i] /= h[i][i];
    }
    return true;
}

struct Estado {
    std::vector<double> beta;
    Distribucion m {};
    double logL = 0;
};

// m(x) and the Poisson log-likelihood Σ n log m − m (without the Σ log n! of the data, the same
// at every degree) at β; false when a count overflows.
bool evaluar(const Distribucion &n, Estado &e)
{
    e.logL = 0;
    for (int x = 0; x < kPuntos; ++x) {
        double eta = 0;
        for (int k = int(e.beta.size()) - 1; k >= 0; --k)
            eta = eta * centrado(x) + e.beta[k];
        if (!(eta < 700))
            return false;
        e.m[x] = std::exp(eta);
        e.logL += n[x] * eta - e.m[x];
    }
    return std::isfinite(e.logL);
}

} // namespace

std::optional<Ajuste> ajustar(const Distribucion &cuentas, int grado)
{
    double total = 0;
    for (double c : cuentas)
        total += c;
    if (!(total > 0) || grado < 1)
        return std::nullopt;
    const int p = grado + 1;
    Estado e;
    e.beta.assign(p, 0.0);
    e.beta[0] = std::log(total / kPuntos);
    evaluar(cuentas, e);
    for (int it = 0; it < kIteraciones; ++it) {
        // Score g = Xᵀ(n − m) and information H = XᵀWX, W = diag(m).
        std::vector<double> g(p, 0.0);
        Matriz h(p, std::vector<double>(p, 0.0));
        double peorMomento = 0;
        for (int x = 0; x < kPuntos; ++x) {
            double potencia[kGradoMaximo + 1];
            potencia[0] = 1;
            for (int k = 1; k < p; ++k)
                potencia[k] = potencia[k - 1] * centrado(x);
            for (int j = 0; j < p; ++j) {
                g[j] += potencia[j] * (cuentas[x] - e.m[x]);
                for (int k = 0; k <= j; ++k)
                    h[j][k] += potencia[j] * potencia[k] * e.m[x];
            }
        }
        for (double v : g)
            peorMomento = std::max(peorMomento, std::fabs(v) / total);
        if (peorMomento < kTolerancia)
            return Ajuste { e.m, grado, e.logL, 2.0 * p - 2.0 * e.logL };
        if (!resolver(h, g))
            return std::nullopt;
        // Newton's step, halved until the likelihood does not fall.
        Estado siguiente = e;
        bool mejor = false;
        for (double paso = 1; paso > 1e-10 && !mejor; paso /= 2) {
            for (int j = 0; j < p; ++j)
                siguiente.beta[j] = e.beta[j] + paso * g[j];
            mejor = evaluar(cuentas, siguiente) && siguiente.logL >= e.logL - 1e-12 * total;
        }
        if (!mejor)
            return std::nullopt;
        e = std::move(siguiente);
    }
    return std::nullopt;
}

std::optional<Ajuste> ajustarPorAic(const Distribucion &cuentas)
{
    std::optional<Ajuste> mejor;
    for (int grado = 1; grado <= kGradoMaximo; ++grado) {
        std::optional<Ajuste> a = ajustar(cuentas, grado);
        if (a && (!mejor || a->aic < mejor->aic))
            mejor = std::move(a);
    }
    return mejor;
}

} // namespace suavizado
